CREATE TABLE [Categories] ([CategoryID] INTEGER PRIMARY KEY AUTOINCREMENT, [CategoryName] TEXT, [Description] TEXT, [Picture] BLOB);
CREATE TABLE [CustomerCustomerDemo] ([CustomerID] TEXT NOT NULL, [CustomerTypeID] TEXT NOT NULL,
  PRIMARY KEY ("CustomerID","CustomerTypeID"),
  FOREIGN KEY ([CustomerID]) REFERENCES [Customers] ([CustomerID]) ON DELETE NO ACTION ON UPDATE NO ACTION,
  FOREIGN KEY ([CustomerTypeID]) REFERENCES [CustomerDemographics] ([CustomerTypeID]) ON DELETE NO ACTION ON UPDATE NO ACTION);
CREATE TABLE [CustomerDemographics] ([CustomerTypeID] TEXT NOT NULL, [CustomerDesc] TEXT, PRIMARY KEY ("CustomerTypeID"));
CREATE TABLE [Customers] ([CustomerID] TEXT, [CompanyName] TEXT, [ContactName] TEXT, [ContactTitle] TEXT, [Address] TEXT,
  [City] TEXT, [Region] TEXT, [PostalCode] TEXT, [Country] TEXT, [Phone] TEXT, [Fax] TEXT, PRIMARY KEY (`CustomerID`));
CREATE TABLE [Employees] ([EmployeeID] INTEGER PRIMARY KEY AUTOINCREMENT, [LastName] TEXT, [FirstName] TEXT, [Title] TEXT,
  [TitleOfCourtesy] TEXT, [BirthDate] DATE, [HireDate] DATE, [Address] TEXT, [City] TEXT, [Region] TEXT, [PostalCode] TEXT,
  [Country] TEXT, [HomePhone] TEXT, [Extension] TEXT, [Photo] BLOB, [Notes] TEXT, [ReportsTo] INTEGER, [PhotoPath] TEXT,
  FOREIGN KEY ([ReportsTo]) REFERENCES [Employees] ([EmployeeID]) ON DELETE NO ACTION ON UPDATE NO ACTION);
CREATE TABLE [EmployeeTerritories] ([EmployeeID] INTEGER NOT NULL, [TerritoryID] TEXT NOT NULL,
  PRIMARY KEY ("EmployeeID","TerritoryID"),
  FOREIGN KEY ([EmployeeID]) REFERENCES [Employees] ([EmployeeID]) ON DELETE NO ACTION ON UPDATE NO ACTION,
  FOREIGN KEY ([TerritoryID]) REFERENCES [Territories] ([TerritoryID]) ON DELETE NO ACTION ON UPDATE NO ACTION);
CREATE TABLE [Order Details] ([OrderID] INTEGER NOT NULL, [ProductID] INTEGER NOT NULL, [UnitPrice] NUMERIC NOT NULL DEFAULT 0,
  [Quantity] INTEGER NOT NULL DEFAULT 1, [Discount] REAL NOT NULL DEFAULT 0, PRIMARY KEY ("OrderID","ProductID"),
  CHECK ([Discount]>=(0) AND [Discount]<=(1)), CHECK ([Quantity]>(0)), CHECK ([UnitPrice]>=(0)),
  FOREIGN KEY ([OrderID]) REFERENCES [Orders] ([OrderID]) ON DELETE NO ACTION ON UPDATE NO ACTION,
  FOREIGN KEY ([ProductID]) REFERENCES [Products] ([ProductID]) ON DELETE NO ACTION ON UPDATE NO ACTION);
CREATE TABLE [Orders] ([OrderID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, [CustomerID] TEXT, [EmployeeID] INTEGER,
  [OrderDate] DATETIME, [RequiredDate] DATETIME, [ShippedDate] DATETIME, [ShipVia] INTEGER, [Freight] NUMERIC DEFAULT 0,
  [ShipName] TEXT, [ShipAddress] TEXT, [ShipCity] TEXT, [ShipRegion] TEXT, [ShipPostalCode] TEXT, [ShipCountry] TEXT,
  FOREIGN KEY ([EmployeeID]) REFERENCES [Employees] ([EmployeeID]) ON DELETE NO ACTION ON UPDATE NO ACTION,
  FOREIGN KEY ([CustomerID]) REFERENCES [Customers] ([CustomerID]) ON DELETE NO ACTION ON UPDATE NO ACTION,
  FOREIGN KEY ([ShipVia]) REFERENCES [Shippers] ([ShipperID]) ON DELETE NO ACTION ON UPDATE NO ACTION);
CREATE TABLE [Products] ([ProductID] INTEGER PRIMARY KEY AUTOINCREMENT, [ProductName] TEXT NOT NULL, [SupplierID] INTEGER,
  [CategoryID] INTEGER, [QuantityPerUnit] TEXT, [UnitPrice] NUMERIC DEFAULT 0, [UnitsInStock] INTEGER DEFAULT 0,
  [UnitsOnOrder] INTEGER DEFAULT 0, [ReorderLevel] INTEGER DEFAULT 0, [Discontinued] TEXT NOT NULL DEFAULT '0',
  CHECK ([UnitPrice]>=(0)), CHECK ([ReorderLevel]>=(0)), CHECK ([UnitsInStock]>=(0)), CHECK ([UnitsOnOrder]>=(0)),
  FOREIGN KEY ([CategoryID]) REFERENCES [Categories] ([CategoryID]) ON DELETE NO ACTION ON UPDATE NO ACTION,
  FOREIGN KEY ([SupplierID]) REFERENCES [Suppliers] ([SupplierID]) ON DELETE NO ACTION ON UPDATE NO ACTION);
CREATE TABLE [Regions] ([RegionID] INTEGER NOT NULL PRIMARY KEY, [RegionDescription] TEXT NOT NULL);
CREATE TABLE [Shippers] ([ShipperID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, [CompanyName] TEXT NOT NULL, [Phone] TEXT);
CREATE TABLE [Suppliers] ([SupplierID] INTEGER PRIMARY KEY AUTOINCREMENT, [CompanyName] TEXT NOT NULL, [ContactName] TEXT,
  [ContactTitle] TEXT, [Address] TEXT, [City] TEXT, [Region] TEXT, [PostalCode] TEXT, [Country] TEXT, [Phone] TEXT,
  [Fax] TEXT, [HomePage] TEXT);
CREATE TABLE [Territories] ([TerritoryID] TEXT NOT NULL, [TerritoryDescription] TEXT NOT NULL, [RegionID] INTEGER NOT NULL,
  PRIMARY KEY ("TerritoryID"),
  FOREIGN KEY ([RegionID]) REFERENCES [Regions] ([RegionID]) ON DELETE NO ACTION ON UPDATE NO ACTION);
CREATE VIEW [Alphabetical list of products] AS SELECT Products.*, Categories.CategoryName FROM Categories
  INNER JOIN Products ON Categories.CategoryID = Products.CategoryID WHERE (((Products.Discontinued)=0));
CREATE VIEW [Current Product List] AS SELECT ProductID, ProductName FROM Products WHERE Discontinued=0;
CREATE VIEW [Order Subtotals] AS SELECT [Order Details].OrderID,
  Sum(([Order Details].UnitPrice*Quantity*(1-Discount)/100)*100) AS Subtotal FROM [Order Details] GROUP BY [Order Details].OrderID;
CREATE VIEW [Order Details Extended] AS SELECT [Order Details].OrderID, [Order Details].ProductID, Products.ProductName,
  [Order Details].UnitPrice, [Order Details].Quantity, [Order Details].Discount,
  ([Order Details].UnitPrice*Quantity*(1-Discount)/100)*100 AS ExtendedPrice
  FROM Products JOIN [Order Details] ON Products.ProductID = [Order Details].ProductID;
CREATE VIEW [Sales Totals by Amount] AS SELECT [Order Subtotals].Subtotal AS SaleAmount, Orders.OrderID, Customers.CompanyName,
  Orders.ShippedDate FROM Customers JOIN Orders ON Customers.CustomerID = Orders.CustomerID
  JOIN [Order Subtotals] ON Orders.OrderID = [Order Subtotals].OrderID
  WHERE ([Order Subtotals].Subtotal >2500) AND (Orders.ShippedDate BETWEEN DATETIME('1997-01-01') AND DATETIME('1997-12-31'));
INSERT INTO Categories VALUES (1,'Beverages','Soft drinks, coffees, teas, beers, and ales',x'151c2f00'),(2,'Condiments','Sweet and savory sauces',NULL);
INSERT INTO CustomerDemographics VALUES ('A','Alpha');
INSERT INTO Customers VALUES ('ALFKI','Alfreds Futterkiste','Maria Anders','Sales Representative','Obere Str. 57','Berlin',NULL,'12209','Germany','030-0074321','030-0076545'),
  ('ANATR','Ana Trujillo','Ana Trujillo','Owner','Avda. 2222','México D.F.',NULL,'05021','Mexico','(5) 555-4729',NULL);
INSERT INTO CustomerCustomerDemo VALUES ('ALFKI','A');
INSERT INTO Employees (LastName,FirstName,Title,BirthDate,HireDate,ReportsTo) VALUES ('Davolio','Nancy','Sales Representative','1948-12-08','1992-05-01',NULL),('Fuller','Andrew','Vice President','1952-02-19','1992-08-14',1);
INSERT INTO Regions VALUES (1,'Eastern');
INSERT INTO Territories VALUES ('01581','Westboro',1);
INSERT INTO EmployeeTerritories VALUES (1,'01581');
INSERT INTO Shippers (CompanyName,Phone) VALUES ('Speedy Express','(503) 555-9831'),('United Package','(503) 555-3199');
INSERT INTO Suppliers (CompanyName,City) VALUES ('Exotic Liquids','London');
INSERT INTO Products (ProductName,SupplierID,CategoryID,QuantityPerUnit,UnitPrice,UnitsInStock,Discontinued) VALUES ('Chai',1,1,'10 boxes x 20 bags',18,39,'0'),('Chang',1,1,'24 - 12 oz bottles',19,17,'0'),('Aniseed Syrup',1,2,'12 - 550 ml bottles',10,13,'1');
INSERT INTO Orders (OrderID,CustomerID,EmployeeID,OrderDate,ShipVia,Freight,ShipName) VALUES (10248,'ALFKI',1,'1996-07-04 00:00:00.000',1,32.38,'Vins'),(10249,'ANATR',2,'1996-07-05',2,11.61,'Toms');
INSERT INTO [Order Details] VALUES (10248,1,14,12,0),(10248,2,9.8,10,0.15),(10249,3,34.8,5,0);
