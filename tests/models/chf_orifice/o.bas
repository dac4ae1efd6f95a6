ORIFICE: A Q-H STRUCTURE BETWEEN TWO SEGMENTS, INFLOW 1, RUN TO STEADY IN TIME
FIXED CELLS BENEATH THE SEGMENTS
         1         1         2         1         1

         1         0
CONSTANT        -1
    -999.0       0.0
CONSTANT 0.0
   12000.0        60       1.0        TR         0
