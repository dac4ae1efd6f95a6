TWO RESERVOIRS: ONE OVERLAND NODE OF 10 BY 10 (BED 10, PONDED TO 12, BED CONDUCTANCE 0.01)
OVER ONE CONFINED CELL OF STORAGE 0.1 X 100 AT HEAD 0; 100 TRANSIENT STEPS OF 10
         1         1         1         1         1

         1         0
CONSTANT         1
    -999.0       0.0
CONSTANT       0.0
    1000.0       100       1.0        TR         0
