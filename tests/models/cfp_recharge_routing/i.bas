CONDUIT RECHARGE FROM THE THROUGHFALL: ONE ROW OF ELEVEN UNIT COLUMNS, TRANSIENT
PIPE NODES IN COLUMNS 3 AND 6 UNDER THE CANOPY; COLUMN 1 HELD AT 10
         1         1        11         2         4

         1         0
INTERNAL 1 (FREE) -1
-1 1 1 1 1 1 1 1 1 1 1
    -999.0       0.0
CONSTANT 10.0
       5.0         1       1.0        TR         0
       1.0         1       1.0        TR         0
