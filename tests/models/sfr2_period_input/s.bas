STREAM PERIOD INPUT MODEL: ONE LAYER, ONE ROW, THREE COLUMNS OF 100 BY 100
TOP 102, BOTTOM 50, STARTING HEADS 95.3, 95.7, 95.9
         1         1         3         1         4

         1         0
CONSTANT 1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
95.3 95.7 95.9
       1.0         1       1.0                   0
