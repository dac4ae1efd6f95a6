POND MIXING: ONE OVERLAND NODE OF 10 BY 10 OVER ONE FIXED CELL; SOURCE Q = 1 AT C = 1,
CRITICAL-DEPTH OUTLET; STEADY FLOW, 160 TRANSPORT STEPS OF 0.2
         1         1         1         1         4         1

         1         0
CONSTANT        -1
    -999.0       0.0
CONSTANT  10.10164
       4.0        20       1.0
