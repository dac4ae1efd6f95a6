THREE CHANNEL SEGMENTS FILLING FROM REST, CRITICAL-DEPTH OUTLET
FIXED CELLS BENEATH THE SEGMENTS
         1         1         3         1         1

         1         0
CONSTANT        -1
    -999.0       0.0
CONSTANT 0.0
    1000.0        10       1.0        TR         0
