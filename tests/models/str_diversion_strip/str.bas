STREAM DIVERSION STRIP: ONE LAYER, ONE ROW, FOUR COLUMNS OF 10 BY 10
HEADS PINNED AT 0 BY GENERAL-HEAD BOUNDARIES OF CONDUCTANCE 1E8
         1         1         4         1         4

         1         0
CONSTANT 1
    -999.0       0.0
CONSTANT        0.0
       1.0         1       1.0                   0
