UNSATURATED FRONT BENEATH A STREAM: ONE CONVERTIBLE CELL OF 100 BY 100
WATER TABLE HELD AT 0 BY A GENERAL-HEAD BOUNDARY OF CONDUCTANCE 1E8
         1         1         1         1         4

         1         0
CONSTANT 1
    -999.0       0.0
CONSTANT        0.0
       8.0         8       1.0        TR         0
