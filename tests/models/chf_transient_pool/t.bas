ONE ISOLATED CHANNEL SEGMENT FILLING
FIXED CELLS BENEATH THE SEGMENTS
         1         1         1         1         1

         1         0
CONSTANT        -1
    -999.0       0.0
CONSTANT 0.0
     100.0         1       1.0        TR         0
