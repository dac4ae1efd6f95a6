TWO CHANNEL TRIBUTARIES JOINING A MAIN REACH
FIXED CELLS BENEATH THE SEGMENTS
         1         1         7         1         1

         1         0
CONSTANT        -1
    -999.0       0.0
CONSTANT 0.0
       1.0         1       1.0        SS         0
