TWO CONNECTED LAKES OF THE 1999 FORM
LAKE 1 ON BEDS AT 99 AND 100, LAKE 2 ON BEDS AT 100
         2         1         7         2         4

         1         0
CONSTANT 0
CONSTANT 1
    -999.0       0.0
CONSTANT 95.0
CONSTANT 95.0
      20.0        10       1.0
       8.0         4       1.0
