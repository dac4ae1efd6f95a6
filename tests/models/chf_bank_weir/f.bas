BANK WEIR: A FREE OVERLAND NODE (OVER THE SEGMENT FED 50 M3/S, OR RAINED ON), A FIXED NODE BESIDE IT
TWO FIXED CELLS BENEATH; STEADY
         1         1         2         1         1

         1         0
CONSTANT        -1
    -999.0       0.0
CONSTANT       0.0
       1.0         1       1.0        SS         0
