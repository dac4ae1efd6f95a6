FRAME ACCEPTANCE MODEL
ONE LAYER ONE ROW THREE COLUMNS
         1         1         3         1         4

         0         1
INTERNAL 1 (FREE) 3
-1 1 -1
    -999.0       0.0
INTERNAL 1.0 (FREE) 12
10.0 5.0 0.0
       1.0         1       1.0        SS         0
