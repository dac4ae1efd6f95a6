M5I LINEAR RESERVOIR, SUBSIDENCE, ONE NO-DELAY SYSTEM
COLUMN 1 FIXED AT 0, COLUMN 2 STARTS AT 10
         1         1         2         1         4

         1         0
INTERNAL 1 (FREE) -1
-1 1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
0.0 10.0
       2.0         2       1.0        TR         0
