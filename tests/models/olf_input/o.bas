OVERLAND INPUT: ONE LAYER OF 4 COLUMNS (DELR 10 20 10 40) AND 3 ROWS (DELC 5 10 20)
OVERLAND NODE 6 INACTIVE, NODE 4 FIXED, DATUM ADJUSTMENT 2, TWO PERIODS
         1         3         4         2         4

         1         0
CONSTANT         1
    -999.0       2.0
CONSTANT       12.0
       1.0         1       1.0                   0
       1.0         1       1.0                   0
