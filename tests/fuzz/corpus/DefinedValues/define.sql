DEFINE owner=SALES
DEFINE t = orders
select * from &&owner..&&t;
&&missing
DEFINE
