-- Sample source for the Quernmill demo: a small shop database as an SQLite
-- file would hold it after years of hand-made imports. Dates and amounts are
-- kept as text in several formats, some rows break the target's rules.
PRAGMA foreign_keys = OFF;
BEGIN;

CREATE TABLE customers (
  id          INTEGER PRIMARY KEY AUTOINCREMENT,
  name        TEXT NOT NULL,
  email       TEXT UNIQUE,
  country     TEXT DEFAULT 'NL',
  joined      TEXT,            -- dd/mm/yyyy
  credit      TEXT             -- numbers as text, some with a decimal comma
);
INSERT INTO customers (name, email, country, joined, credit) VALUES
  ('Anna de Vries',   'anna@example.nl',   'NL', '03/01/2019', '1250.50'),
  ('Bram Jansen',     'bram@example.nl',   'NL', '17/05/2020', '80'),
  ('Chloé Martin',    'chloe@example.fr',  'FR', '29/02/2020', '0.5'),
  ('Dieter Müller',   'dieter@example.de', 'DE', '11/11/2018', NULL),
  ('Eve O''Neil',     'eve@example.ie',    'IE', '01/07/2021', '300'),
  ('Farah Khan',      NULL,                'GB', NULL,         '42.75');

CREATE TABLE products (
  code        TEXT PRIMARY KEY,
  title       TEXT,
  price       TEXT,            -- text amounts
  weight_kg   REAL,
  in_stock    INTEGER DEFAULT 1,
  picture     BLOB
);
INSERT INTO products VALUES
  ('P-100', 'Hand mill, oak',        '129.00', 2.4,  1, x'89504E470D0A1A0A'),
  ('P-101', 'Millstone, 30 cm',      '349.95', 18.0, 1, NULL),
  ('P-102', 'Flour sieve',           '14.5',   0.3,  0, NULL),
  ('P-103', 'Grain bin "Large"',     '89',     6.75, 1, x'00FF00FF'),
  ('P-104', NULL,                    '10',     0.1,  1, NULL);  -- no title: rejected by NOT NULL

CREATE TABLE "order lines" (
  order_no    INTEGER NOT NULL,
  line_no     INTEGER NOT NULL,
  product     TEXT NOT NULL,
  quantity    TEXT,
  ordered_at  TEXT,            -- yyyy-mm-dd hh24:mi:ss
  shipped_on  TEXT,            -- Mon dd, yyyy style in some rows
  note        TEXT,
  PRIMARY KEY (order_no, line_no)
);
INSERT INTO "order lines" VALUES
  (1001, 1, 'P-100', '1',   '2023-03-14 09:26:53', '2023-03-15', NULL),
  (1001, 2, 'P-102', '3',   '2023-03-14 09:26:53', '2023-03-15', 'gift wrap'),
  (1002, 1, 'P-101', '1',   '2023-04-02 17:05:00', NULL,         NULL),
  (1003, 1, 'P-103', '2',   '2023-05-20 08:00:00', '2023-05-22', 'leave at door'),
  (1003, 2, 'P-100', 'two', '2023-05-20 08:00:00', '2023-05-22', NULL),  -- not a number: rejected
  (1004, 1, 'P-102', '10',  '2023-06-30 23:59:59', '2023-07-01', NULL);

CREATE TABLE orders_2022 (
  order_no    INTEGER PRIMARY KEY,
  customer_id INTEGER,
  total       TEXT,
  placed      TEXT             -- yyyymmdd
);
INSERT INTO orders_2022 VALUES
  (901, 1, '129.00', '20220105'),
  (902, 2, '14.50',  '20220317'),
  (903, 5, '349.95', '20221224');

CREATE TABLE orders_2023 (
  order_no    INTEGER PRIMARY KEY,
  customer_id INTEGER,
  total       TEXT,
  placed      TEXT
);
INSERT INTO orders_2023 VALUES
  (1001, 1, '172.50', '20230314'),
  (1002, 3, '349.95', '20230402'),
  (1003, 4, '307.00', '20230520'),
  (1004, 2, '145.00', '20230630');

CREATE VIEW customer_totals AS
  SELECT c.id, c.name, COUNT(o.order_no) AS orders
  FROM customers c LEFT JOIN orders_2023 o ON o.customer_id = c.id
  GROUP BY c.id, c.name;

COMMIT;
