LAKE OF INTERPOLATED STAGE OVER ONE CELL
HEAD HELD BY A GENERAL-HEAD BOUNDARY OF CONDUCTANCE 100
         1         1         1         2         4

         1         0
CONSTANT 1
    -999.0       0.0
CONSTANT       95.0
      10.0         4       1.0
      10.0         2       1.0
