-- Target tables the demo loads into, as a DBA would prepare them before the
-- first migration (ORDER_DETAILS, PRODUCTS, ...); the many-tables session
-- creates the tables that are missing. The checks stand in for the rules of
-- an Oracle target (NOT NULL columns, VARCHAR2 lengths, where an empty text
-- is NULL): rows that break them are rejected and copied into the
-- bad-records file.
BEGIN;

CREATE TABLE CUSTOMERS (
  ID       INTEGER PRIMARY KEY,
  NAME     VARCHAR(60) NOT NULL,
  EMAIL    VARCHAR(80),
  COUNTRY  VARCHAR(2),
  JOINED   DATE,
  CREDIT   NUMERIC(10,2)
);

CREATE TABLE ORDER_DETAILS (
  ORDER_NO    INTEGER NOT NULL,
  LINE_NO     INTEGER NOT NULL,
  PRODUCT     VARCHAR(40),
  QUANTITY    INTEGER CHECK (typeof(QUANTITY) IN ('integer', 'null')),
  ORDERED_AT  DATETIME,
  PRIMARY KEY (ORDER_NO, LINE_NO)
);

CREATE TABLE ORDERS (
  ORDER_NO     INTEGER PRIMARY KEY,
  CUSTOMER_ID  INTEGER,
  TOTAL        NUMERIC(10,2),
  PLACED       DATE
);

CREATE TABLE PRODUCTS (
  CODE       VARCHAR(5) NOT NULL PRIMARY KEY CHECK (length(CODE) <= 5),
  TITLE      VARCHAR(30) NOT NULL CHECK (length(TITLE) BETWEEN 1 AND 30),
  PRICE      NUMERIC(10,2),
  WEIGHT_KG  REAL,
  IN_STOCK   INTEGER,
  PICTURE    BLOB
);

COMMIT;
