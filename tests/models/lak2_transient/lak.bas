TRANSIENT CLOSED LAKE OVER ONE CELL
HEAD HELD BY A GENERAL-HEAD BOUNDARY OF CONDUCTANCE 100
         1         1         1         1         4

         1         0
CONSTANT 1
    -999.0       0.0
CONSTANT       95.0
      10.0         5       1.0
