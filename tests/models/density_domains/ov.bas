OVERLAND DENSITY: TWO OVERLAND NODES OF 10 BY 10 OVER FIXED CELLS; SOURCE Q = 1 AT C = 1
AT NODE 1, CRITICAL-DEPTH OUTLET AT NODE 1, NODE 2 FIXED; TRANSIENT, 20 STEPS OF 0.2
         1         1         2         1         4         1

         1         0
CONSTANT        -1
    -999.0       0.0
CONSTANT  10.10164
       4.0        20       1.0        TR
