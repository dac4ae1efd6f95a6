ROW MODEL R, TRANSIENT, WITH A RESERVOIR OVER COLUMN 11
STORAGE 0.001, STAGE FROM 100 TO 110 OVER TWO EQUAL STEPS
         1         1        11         1         4

         1         0
INTERNAL 1 (FREE) -1
-1 1 1 1 1 1 1 1 1 1 1
    -999.0       0.0
CONSTANT       90.0
       2.0         2       1.0        TR         0
