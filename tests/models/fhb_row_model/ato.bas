ROW MODEL R, TRANSIENT: ONE LAYER, ONE ROW, ELEVEN COLUMNS OF 10 BY 10
STORAGE 0.001, COLUMN 1 FIXED, ADAPTIVE STEPS FROM 4 GROWING BY 2
         1         1        11         1         4

         1         0
INTERNAL 1 (FREE) -1
-1 1 1 1 1 1 1 1 1 1 1
    -999.0       0.0
CONSTANT      100.0
      20.0         3       1.0        TR         0
