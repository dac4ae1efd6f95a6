A GAGED REACH OVER A THIN UNSATURATED ZONE, THE WATER TABLE RAISED INTO ITS BED
WATER TABLE HELD AT 0 BY A GHB OF CONDUCTANCE 1E8, THEN AT 2.5 BY ONE OF 1E5
         1         1         1         2         4

         1         0
CONSTANT 1
    -999.0       0.0
CONSTANT        0.0
       4.0         4       1.0        TR         0
       3.0         3       1.0        TR         0
