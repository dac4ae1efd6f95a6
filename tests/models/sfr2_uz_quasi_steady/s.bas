TWO LOSING REACHES OVER A THIN UNSATURATED ZONE: TWO CONVERTIBLE CELLS
WATER TABLE HELD AT 0 BY GENERAL-HEAD BOUNDARIES OF CONDUCTANCE 1E8
         1         1         2         1         4

         1         0
CONSTANT 1
    -999.0       0.0
CONSTANT        0.0
       4.0         4       1.0        TR         0
