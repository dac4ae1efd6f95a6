IPT INPUT: TWO PSEUDO-SOIL LAYERS OF TWO ROWS AND TWO COLUMNS, DELR 10 20, DELC 5 8
COLUMN (1,1) ACTIVE, (1,2) INACTIVE, (2,1) FIXED ONLY, (2,2) ACTIVE BELOW AN INACTIVE TOP
         2         2         2         2         4

         1         0
INTERNAL 1 (FREE) -1
1 0
-1 0
INTERNAL 1 (FREE) -1
1 0
-1 1
    -999.0       0.0
CONSTANT 9.0
CONSTANT 9.0
       1.0         1       1.0        TR         0
       1.0         1       1.0        TR         0
