POND DRAIN OVER TWO LAYERS: BOTH CELLS FIXED, TOP AT 0, BOTTOM AT -5
TWO TRANSIENT STEPS OF 10
         2         1         1         1         1

         1         0
CONSTANT        -1
CONSTANT        -1
    -999.0       0.0
CONSTANT       0.0
CONSTANT      -5.0
      20.0         2       1.0        TR         0
