THREE CHANNEL SEGMENTS HELD AT SEGMENT 1 BY A HEAD SERIES, TWO PERIODS
FIXED CELLS BENEATH THE SEGMENTS, CRITICAL-DEPTH OUTLET AT SEGMENT 3
         1         1         3         2         1

         1         0
CONSTANT        -1
    -999.0       0.0
CONSTANT 0.0
      20.0         4       1.0        TR         0
       5.0         1       1.0        TR         0
