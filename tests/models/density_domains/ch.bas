CHANNEL DENSITY: ONE REACH OF THREE RECTANGULAR SEGMENTS OVER A ROW OF FIXED CELLS
INFLOW 2 AT C = 1 AT SEGMENT 1, SEGMENT 3 FIXED; TRANSIENT, 20 STEPS OF 20 S
         1         1         3         1         1         1

         1         0
CONSTANT        -1
    -999.0       0.0
CONSTANT       0.0
     400.0        20       1.0        TR
