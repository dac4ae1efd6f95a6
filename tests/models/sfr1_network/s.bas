OLDER STREAM NETWORK MODEL: ONE LAYER, ONE ROW, FOUR COLUMNS OF 100 BY 100
TOP 100, BOTTOM 50, STARTING HEAD 95
         1         1         4         1         4

         1         0
CONSTANT 1
    -999.0       0.0
CONSTANT       95.0
       1.0         1       1.0                   0
