RISING LIMB: 1 X 16 OVERLAND NODES OF 50 BY 10, BED SLOPE 0.05, MANNING 0.015
OVER FIXED CELLS AT HEAD 0; RAIN 3E-6 FROM A DRY START; OUTLET AT COLUMN 16
         1         1        16         1         1

         1         0
CONSTANT        -1
    -999.0       0.0
CONSTANT       0.0
    5400.0       180       1.0        TR         0
