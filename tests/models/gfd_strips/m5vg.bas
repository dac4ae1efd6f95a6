M5V LINEAR RESERVOIR, CONVERTIBLE STORAGE
TOP 5, COLUMN 2 STARTS AT 6
         1         1         2         1         4

         1         0
INTERNAL 1 (FREE) -1
-1 1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
0.0 6.0
       1.0         1       1.0        TR         0
