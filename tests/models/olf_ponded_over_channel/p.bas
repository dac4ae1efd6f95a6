PONDED NODE OVER A CHANNEL: ONE SEGMENT FED 50 M3/S SPILLS ONTO THE OVERLAND NODE ABOVE IT,
WHICH DRAINS TO ITS PONDING ELEVATION; ONE FIXED CELL BENEATH; STEADY, FIVE STEPS
         1         1         1         1         1

         1         0
CONSTANT        -1
    -999.0       0.0
CONSTANT       0.0
       1.0         5       1.0        SS         0
