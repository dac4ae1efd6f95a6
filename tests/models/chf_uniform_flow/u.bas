UNIFORM FLOW: ONE REACH OF THREE RECTANGULAR SEGMENTS OVER A ROW OF FIXED CELLS
INFLOW 2 AT SEGMENT 1, SEGMENT 3 FIXED AT ITS NORMAL DEPTH
         1         1         3         1         1

         1         0
CONSTANT        -1
    -999.0       0.0
CONSTANT       0.0
       1.0         1       1.0        SS         0
