A GAGED REACH OVER A THIN UNSATURATED ZONE, THE WATER TABLE RAISED INTO ITS BED
WATER TABLE HELD AT 0, THEN AT 2.5, BY A GENERAL-HEAD BOUNDARY OF CONDUCTANCE 1E8
         1         1         1         2         4

         1         0
CONSTANT 1
    -999.0       0.0
CONSTANT        0.0
       4.0         4       1.0        TR         0
       3.0         3       1.0        TR         0
