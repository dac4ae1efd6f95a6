ROW MODEL R, TRANSIENT: ONE LAYER, ONE ROW, ELEVEN COLUMNS OF 10 BY 10
STORAGE 0.001, COLUMN 1 FIXED, STEPS FROM 0 TO 10, 10 TO 12, 12 TO 25, 25 TO 30
         1         1        11         4         4

         1         0
INTERNAL 1 (FREE) -1
-1 1 1 1 1 1 1 1 1 1 1
    -999.0       0.0
CONSTANT      100.0
      10.0         1       1.0        TR         0
       2.0         1       1.0        TR         0
      13.0         1       1.0        TR         0
       5.0         1       1.0        TR         0
