W1: ONE WATER-SUPPLY SYSTEM, ONE ROW OF THREE CELLS OF 10 BY 10, FIXED ENDS AT 5,
OVERLAND NODES OVER THE END CELLS DRAINING THROUGH THEIR BEDS; ONE STEADY STEP
         1         1         3         1         4

         1         0
INTERNAL 1 (FREE) -1
-1 1 -1
    -999.0       0.0
CONSTANT       5.0
       1.0         1       1.0                   0
