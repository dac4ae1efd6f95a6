RECHARGE LAYER OPTIONS: TWO CONFINED LAYERS, ONE ROW, FOUR COLUMNS OF 10 BY 10
LAYER 1: FIXED, INACTIVE, INACTIVE, ACTIVE; LAYER 2: ACTIVE, ACTIVE, FIXED, ACTIVE
         2         1         4         1         4

         1         0
INTERNAL 1 (FREE) -1
-1 0 0 1
INTERNAL 1 (FREE) -1
1 1 -1 1
    -999.0       0.0
CONSTANT      100.0
CONSTANT      100.0
       1.0         1       1.0                   0
