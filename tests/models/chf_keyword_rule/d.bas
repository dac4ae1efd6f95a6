RULE AT WORK: A DARCY STRUCTURE OPENED BY THE STAGE OF SEGMENT 1 ABOVE 10
FIXED CELLS BENEATH THE SEGMENTS
         1         1         2         1         1

         1         0
CONSTANT        -1
    -999.0       0.0
CONSTANT 0.0
    6000.0        60       1.0        TR         0
