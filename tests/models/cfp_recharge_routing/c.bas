CONDUIT RECHARGE FROM THE ZONAL SERIES: FIVE ROWS BY ELEVEN 10 BY 10 COLUMNS
PIPE NODES IN ROW 1 COLUMN 3 AND ROW 2 COLUMN 6; COLUMN 1 RAMPED FROM 100 TO 115
         1         5        11         1         4

         1         0
CONSTANT         1
    -999.0       0.0
CONSTANT      100.0
      15.0         3       1.0        TR         0
