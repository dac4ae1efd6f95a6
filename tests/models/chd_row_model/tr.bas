ROW MODEL R, TRANSIENT: ONE LAYER, ONE ROW, ELEVEN COLUMNS OF 10 BY 10
STORAGE 0.001, COLUMN 1 RAMPED FROM 10 TO 20 OVER TWO EQUAL STEPS
         1         1        11         1         4

         1         0
CONSTANT         1
    -999.0       0.0
CONSTANT       10.0
       2.0         2       1.0        TR         0
