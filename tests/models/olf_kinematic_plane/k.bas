KINEMATIC PLANE: 1 X 10 OVERLAND NODES OF 10 BY 10, BED SLOPE 0.01, MANNING 0.05
OVER FIXED CELLS AT HEAD 0; RAIN 1E-4 THROUGH THE RECHARGE PACKAGE; OUTLET AT COLUMN 10
         1         1        10         1         1

         1         0
CONSTANT        -1
    -999.0       0.0
CONSTANT       0.0
    6000.0       300       1.0        TR         0
