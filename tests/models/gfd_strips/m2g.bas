M2 UNCONFINED DUPUIT FLOW, STEADY
FIXED HEADS 20 AND 10
         1         1        11         1         4

         1         0
INTERNAL 1 (FREE) -1
-1 1 1 1 1 1 1 1 1 1 -1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
20.0 15.0 15.0 15.0 15.0 15.0 15.0 15.0 15.0 15.0 10.0
       1.0         1       1.0                   0
