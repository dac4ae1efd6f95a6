M5I LINEAR RESERVOIR, INTERBED STORAGE
TRANSIENT, STEADY, TRANSIENT
         1         1         2         3         4

         1         0
INTERNAL 1 (FREE) -1
-1 1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
0.0 10.0
       1.0         1       1.0        TR         0
       1.0         1       1.0        SS         0
       1.0         1       1.0        TR         0
