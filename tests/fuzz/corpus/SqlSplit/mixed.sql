create table t (a int);
insert into t values (';');
-- c; 
/* ; */
BEGIN
  null;
END;
/
CREATE OR REPLACE TRIGGER x BEFORE INSERT ON t BEGIN null; END;
/
select q'[;]' from dual
/
