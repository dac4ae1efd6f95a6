BANK WEIR: ONE SEGMENT FED 50 M3/S UNDER AN OVERLAND NODE FIXED AT THE BANK
ONE FIXED CELL BENEATH
         1         1         1         1         1

         1         0
CONSTANT        -1
    -999.0       0.0
CONSTANT       0.0
       1.0         1       1.0        SS         0
