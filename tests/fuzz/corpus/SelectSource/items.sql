select i.*, qty * 2, upper(name), 'a, from b' from [Order Details] i -- from a, b
