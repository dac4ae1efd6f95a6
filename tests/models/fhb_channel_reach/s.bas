THREE CHANNEL SEGMENTS FED AT A CONSTANT RATE AT SEGMENT 1
FIXED CELLS BENEATH THE SEGMENTS, CRITICAL-DEPTH OUTLET AT SEGMENT 3
         1         1         3         1         1

         1         0
CONSTANT        -1
    -999.0       0.0
CONSTANT 0.0
   20000.0        20       1.0        TR         0
