UNSATURATED ZONE DRAINING BENEATH A STREAM THAT RUNS DRY: ONE CONVERTIBLE CELL
WATER TABLE HELD AT 0 BY A GENERAL-HEAD BOUNDARY OF CONDUCTANCE 1E8
         1         1         1         2         4

         1         0
CONSTANT 1
    -999.0       0.0
CONSTANT        0.0
       4.0         4       1.0        TR         0
      10.0        10       1.0        TR         0
