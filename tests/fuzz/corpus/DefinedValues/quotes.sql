DEFINE a="x y" b='z'
"unterminated &&a
