M1 ONE-DIMENSIONAL CONFINED FLOW, STEADY
BETWEEN FIXED HEADS 100 AND 90
         1         1        11         1         4

         1         0
INTERNAL 1 (FREE) -1
-1 1 1 1 1 1 1 1 1 1 -1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
100.0 95.0 95.0 95.0 95.0 95.0 95.0 95.0 95.0 95.0 90.0
       1.0         1       1.0                   0
