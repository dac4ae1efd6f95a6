FIVE ROWS BY ELEVEN COLUMNS, A LAKE OF INTERPOLATED STAGE OVER ONE CELL
COLUMN 1 HELD BY THE SPECIFIED-HEAD PACKAGE, RAMPED FROM 100 TO 115 OVER THE PERIOD OF 15
         1         5        11         1         4

         1         0
CONSTANT         1
    -999.0       0.0
CONSTANT      100.0
      15.0         3       1.0        TR         0
