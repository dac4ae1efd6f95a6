ONE CHANNEL SEGMENT SEEPING INTO A FIXED CELL
FIXED CELLS BENEATH THE SEGMENTS
         1         1         1         1         1

         1         0
CONSTANT        -1
    -999.0       0.0
CONSTANT 10.0
       1.0         1       1.0        SS         0
